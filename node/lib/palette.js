'use strict';
// Palettes between the package's form, an array of [red, green, blue]
// entries (as gifenc and fast-png take a palette, and as JSON shows it), and
// the library's: 4 bytes an entry, blue, green, red and 0.

const ENTRY_BYTES = 4;

// The entries of a Buffer of the library's form.
function paletteOf(entries) {
  const palette = new Array(entries.length / ENTRY_BYTES);
  for (let k = 0; k < palette.length; k += 1) {
    const at = k * ENTRY_BYTES;
    palette[k] = [entries[at + 2], entries[at + 1], entries[at]];
  }
  return palette;
}

// The library's form of checked [red, green, blue] entries.
function paletteEntries(palette) {
  const entries = Buffer.alloc(palette.length * ENTRY_BYTES);
  palette.forEach(([red, green, blue], k) => {
    entries[k * ENTRY_BYTES] = blue;
    entries[k * ENTRY_BYTES + 1] = green;
    entries[k * ENTRY_BYTES + 2] = red;
  });
  return entries;
}

// The first index of `data` (rows of `width` bytes at `stride`) that lies
// past a palette of `entries`: { offset, row, column, value }, or undefined.
function indexPastPalette(data, width, height, stride, entries) {
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      const offset = row * stride + column;
      if (data[offset] >= entries) {
        return { offset, row, column, value: data[offset] };
      }
    }
  }
  return undefined;
}

module.exports = { indexPastPalette, paletteEntries, paletteOf };

"""Pillow's side of tavbmp_bench: loads BMP files into a host's layout the way
a Python host does (Image.open, convert, a NumPy array of the layout's
bytes; for INDEX the palette image's own indices, mode "P"), saves palette
images as a Python host does (Image.fromarray in mode "P", putpalette,
save), and times them itself, one request a line on standard input, one
answer a line on standard output.

First line out: "ready Pillow <version>", or "absent <why>" (then it ends).
Requests, fields apart by tabs:
    time  <file|memory>  <RGB|BGRA|RGBA|INDEX>  <calls>  <path>
        answer: the milliseconds the calls took, or "error <why>"
    dump  <file|memory>  <RGB|BGRA|RGBA|INDEX>  1  <path>  <output path>
        writes one load's pixels (tight rows, top row first); answer "done"
    save  <file|memory>  INDEX  <calls>  <output path>  <indices path>  <width>  <height>
          <palette path>
        saves the indices (one byte a pixel, tight rows, top row first) with
        the palette (4 bytes an entry: blue, green, red, 0) as a BMP file at
        300 dpi, into the output path or into a new io.BytesIO, `calls`
        times; answer: the milliseconds
A load from memory opens io.BytesIO over the file's bytes, read once,
untimed; a save's indices and palette are read once, untimed. --cpu-time
times this thread's processor time instead of the clock.
"""
import io
import sys
import time


def load(source, layout, numpy, image_module):
    image = image_module.open(source)
    if layout == 'INDEX':
        if image.mode != 'P':
            raise ValueError('a %s image, not a palette image' % image.mode)
        return numpy.asarray(image)
    if layout == 'BGRA':
        # Pillow has no BGRA mode; its raw encoder writes RGBA images as BGRA.
        pixels = image.convert('RGBA').tobytes('raw', 'BGRA')
        return numpy.frombuffer(pixels, numpy.uint8).reshape(image.height, image.width, 4)
    return numpy.asarray(image.convert(layout))


def save(destination, indices, palette, image_module):
    image = image_module.fromarray(indices, 'P')
    image.putpalette(palette)
    image.save(destination, 'BMP', dpi=(300, 300))


def held_palette_image(fields, numpy):
    """The indices as a (height, width) array and the palette as RGB bytes."""
    indices_path, width, height, palette_path = fields
    indices = numpy.fromfile(indices_path, numpy.uint8).reshape(int(height), int(width))
    with open(palette_path, 'rb') as file:
        entries = file.read()
    palette = bytes(entries[k + channel]
                    for k in range(0, len(entries), 4) for channel in (2, 1, 0))
    return indices, palette


def main():
    clock = time.thread_time if '--cpu-time' in sys.argv[1:] else time.perf_counter
    try:
        import numpy
        import PIL
        from PIL import Image
    except Exception as error:  # any failure to import means no Pillow column
        print('absent', type(error).__name__ + ':', str(error).replace('\n', ' '), flush=True)
        return
    Image.MAX_IMAGE_PIXELS = None
    print('ready Pillow', PIL.__version__, flush=True)
    held_path, held_bytes = None, None
    held_indices_path, held_image = None, None
    for line in sys.stdin:
        command, origin, layout, calls, path, *rest = line.rstrip('\n').split('\t')
        try:
            if command == 'save':
                if rest[0] != held_indices_path:
                    held_indices_path, held_image = rest[0], held_palette_image(rest, numpy)
                start = clock()
                for _ in range(int(calls)):
                    save(io.BytesIO() if origin == 'memory' else path, *held_image, Image)
                print('%.6f' % ((clock() - start) * 1e3), flush=True)
                continue
            if origin == 'memory' and path != held_path:
                with open(path, 'rb') as file:
                    held_path, held_bytes = path, file.read()

            def source():
                return io.BytesIO(held_bytes) if origin == 'memory' else path

            if command == 'time':
                start = clock()
                for _ in range(int(calls)):
                    load(source(), layout, numpy, Image)
                print('%.6f' % ((clock() - start) * 1e3), flush=True)
            else:
                with open(rest[0], 'wb') as output:
                    output.write(load(source(), layout, numpy, Image).tobytes())
                print('done', flush=True)
        except Exception as error:  # the benchmark reports it; the next request may work
            print('error', type(error).__name__ + ':', str(error).replace('\n', ' '), flush=True)


main()

'use strict';
// Every error a call gives, in its synchronous and asynchronous form: the
// system's errors as fs reports them, the BMP errors with their codes and
// statuses, and the argument errors with Node's codes and messages that say
// what is accepted.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const tavbmp = require('..');
const { gradient } = require('./support/images.js');

const image = gradient(6, 4, 3);
const valid = tavbmp.encodeSync(image.data, image.info);

// The valid file with its 32-bit field at `offset` set to `value`.
function withField(offset, value) {
  const changed = Buffer.from(valid);
  changed.writeInt32LE(value, offset);
  return changed;
}

let folder;
test.before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-errors-'));
  fs.writeFileSync(path.join(folder, 'file.bmp'), valid);
  fs.mkdirSync(path.join(folder, 'folder.bmp'));
});
test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

// Both forms of a call give the same error: `check` returns nothing or throws.
async function bothForms(syncCall, asyncCall, check) {
  let thrown;
  assert.throws(syncCall, (error) => {
    thrown = error;
    return true;
  });
  check(thrown);
  await assert.rejects(asyncCall(), (error) => {
    check(error);
    return true;
  });
}

// Sync and async forms of a function by its name, with the same arguments.
function forms(name, ...args) {
  return [() => tavbmp[`${name}Sync`](...args), () => tavbmp[name](...args)];
}

test('a file that cannot be opened or created: the system\'s error as fs reports it, with the path', async () => {
  const missing = path.join(folder, 'missing.bmp');
  const underFile = path.join(folder, 'file.bmp', 'x.bmp');
  const directory = path.join(folder, 'folder.bmp');
  const cases = [
    ['read', [missing], 'ENOENT', 'open', missing],
    ['header', [missing], 'ENOENT', 'open', missing],
    ['describe', [missing], 'ENOENT', 'open', missing],
    ['read', [underFile], 'ENOTDIR', 'open', underFile],
    ['read', [directory], 'EISDIR', 'read', directory],
    ['header', [directory], 'EISDIR', 'read', directory],
    ['describe', [directory], 'EISDIR', 'read', directory],
    ['write', [path.join(folder, 'no', 'such.bmp'), image.data, image.info], 'ENOENT', 'open', path.join(folder, 'no', 'such.bmp')],
    ['write', [directory, image.data, image.info], 'EISDIR', 'open', directory],
  ];
  if (fs.existsSync('/dev/full')) {
    cases.push(['write', ['/dev/full', image.data, image.info], 'ENOSPC', 'write', '/dev/full']);
  }
  for (const [name, args, code, syscall, where] of cases) {
    await bothForms(...forms(name, ...args), (error) => {
      assert.equal(error.code, code, `${name} ${where}`);
      assert.equal(error.syscall, syscall, `${name} ${where}`);
      assert.equal(error.path, where);
      assert.equal(error.errno, -os.constants.errno[code]);
      assert.ok(error.message.startsWith(`${code}: `), error.message);
    });
  }
});

// Root opens every file: as root, the check runs in a process that has
// given up root for the unprivileged user (nobody) before loading the package.
const CHECK_EACCES = `
  const tavbmp = require(process.argv[1]);
  const file = process.argv[2];
  const seen = (error) => [error.code, error.syscall, error.path];
  let syncError;
  try { tavbmp.readSync(file); } catch (error) { syncError = seen(error); }
  tavbmp.header(file).then(() => {}, (error) => console.log(JSON.stringify([syncError, seen(error)])));
`;

test('a file without permission to read it: EACCES', async () => {
  const locked = path.join(folder, 'locked.bmp');
  fs.writeFileSync(locked, valid);
  fs.chmodSync(locked, 0o000);
  if (process.getuid?.() !== 0) {
    await bothForms(...forms('read', locked), (error) => assert.equal(error.code, 'EACCES'));
    return;
  }
  fs.chmodSync(folder, 0o755);
  const nobody = 65534;
  const output = execFileSync(process.execPath, ['-e', CHECK_EACCES, path.join(__dirname, '..'), locked], {
    uid: nobody,
    gid: nobody,
    encoding: 'utf8',
  });
  const expected = ['EACCES', 'open', locked];
  assert.deepEqual(JSON.parse(output), [expected, expected]);
});

test('data that is not a BMP the library decodes: ERR_BMP_FORMAT, status -3, a reason', async () => {
  const cases = [
    [Buffer.alloc(0), /it is empty/],
    [Buffer.from('GIF89a and more bytes than a header'), /does not start with 'BM'/],
    [valid.subarray(0, 30), /ends inside the BMP headers/],
    [withField(30, 5), /does not decode/], // compression 5: an embedded PNG
    [withField(18, -6), /does not decode/], // a negative width
  ];
  for (const [bytes, reason] of cases) {
    for (const [name, args] of [['decode', [bytes]], ['header', [bytes]], ['describe', [bytes]]]) {
      await bothForms(...forms(name, ...args), (error) => {
        assert.equal(error.code, 'ERR_BMP_FORMAT');
        assert.equal(error.status, -3);
        assert.equal(error.path, undefined);
        assert.match(error.message, reason);
      });
    }
    const file = path.join(folder, 'refused.bmp');
    fs.writeFileSync(file, bytes);
    await bothForms(...forms('read', file), (error) => {
      assert.equal(error.code, 'ERR_BMP_FORMAT');
      assert.equal(error.path, file);
      assert.match(error.message, reason);
      assert.ok(error.message.startsWith(`'${file}': `));
    });
  }
});

test('layout \'index\' of a file without a palette: ERR_BMP_FORMAT that says so, whatever its size', async () => {
  const huge = withField(22, 20000);
  huge.writeInt32LE(20000, 18);
  const file = path.join(folder, 'colour.bmp');
  fs.writeFileSync(file, valid);
  for (const [name, source, where] of [['decode', valid, 'BMP data'], ['decode', huge, 'BMP data'], ['read', file, `'${file}'`]]) {
    await bothForms(...forms(name, source, { layout: 'index' }), (error) => {
      assert.equal(error.code, 'ERR_BMP_FORMAT');
      assert.equal(error.status, -3);
      assert.equal(error.message, `${where}: a 24-bit file has no palette; layout 'index' reads files of 1, 2, 4 and 8 bits ` +
        "(read this one as 'rgb' or 'gray') (status -3)");
    });
  }
});

test('data that ends inside the pixels: ERR_BMP_TRUNCATED, status -2, with the image it held', async () => {
  // Rows are stored bottom row first: the cut takes most of the top row.
  const cut = valid.subarray(0, valid.length - 10);
  const file = path.join(folder, 'cut.bmp');
  fs.writeFileSync(file, cut);
  for (const [name, source] of [['decode', cut], ['read', file]]) {
    await bothForms(...forms(name, source, { layout: 'rgb' }), (error) => {
      assert.equal(error.code, 'ERR_BMP_TRUNCATED');
      assert.equal(error.status, -2);
      const { data, info } = error.image;
      assert.deepEqual(info, { width: 6, height: 4, channels: 3, layout: 'rgb', bitsPerPixel: 24, dpi: 95 });
      assert.ok(data.subarray(18).equals(image.data.subarray(18)), 'the rows the file holds are placed');
      assert.ok([...data.subarray(0, 18)].every((value, k) => value === 0 || value === image.data[k]));
      assert.equal(data[17], 0, 'what the file does not reach is zero bytes');
    });
  }
  // Indices keep their palette.
  const palette = [[1, 2, 3], [4, 5, 6], [7, 8, 9]];
  const indices = Buffer.from([0, 1, 2, 1, 0, 2, 2, 2, 1, 1, 0, 0]);
  const indexed = tavbmp.encodeSync(indices, { width: 6, height: 2, channels: 1, palette }, { bitsPerPixel: 8 });
  await bothForms(...forms('decode', indexed.subarray(0, indexed.length - 3), { layout: 'index' }), (error) => {
    assert.equal(error.code, 'ERR_BMP_TRUNCATED');
    assert.deepEqual(error.image.info, { width: 6, height: 2, channels: 1, layout: 'index', bitsPerPixel: 8, dpi: 95, palette });
    assert.ok(error.image.data.subarray(6).equals(indices.subarray(6)));
  });
});

test('more pixels than maxPixels: ERR_BMP_TOO_LARGE before anything is allocated', async () => {
  // A 57-byte-long promise of 20000 x 20000 pixels (1.2 GB in RGB).
  const hostile = withField(22, 20000);
  hostile.writeInt32LE(20000, 18);
  for (const [bytes, options, pixels] of [
    [hostile, undefined, [20000, 20000, 2 ** 28]],
    [valid, { maxPixels: 23 }, [6, 4, 23]],
    [withField(22, -4), { maxPixels: 23 }, [6, 4, 23]], // top-down: the height counted positive
  ]) {
    await bothForms(...forms('decode', bytes, options), (error) => {
      assert.equal(error.code, 'ERR_BMP_TOO_LARGE');
      assert.deepEqual([error.width, error.height, error.maxPixels], pixels);
    });
  }
  assert.equal(tavbmp.decodeSync(valid, { maxPixels: 24 }).info.width, 6);
  assert.equal(tavbmp.decodeSync(valid, { maxPixels: Infinity }).info.width, 6);
  // The header does not decode, so it is never refused for its size.
  assert.equal(tavbmp.headerSync(hostile).width, 20000);
});

test('a detached ArrayBuffer: ERR_INVALID_ARG_VALUE, whatever views it', async () => {
  // A view made before its buffer was transferred away, or the buffer itself.
  const detached = (View) => {
    const buffer = new Uint8Array(valid).buffer;
    const view = View === undefined ? buffer : new View(buffer);
    structuredClone(buffer, { transfer: [buffer] });
    return view;
  };
  const cases = [
    ['decode', [detached()]],
    ['decode', [detached(Uint8Array)]],
    ['header', [detached(DataView)]],
    ['encode', [detached(Uint8Array), image.info]],
  ];
  for (const [name, args] of cases) {
    await bothForms(...forms(name, ...args), (error) => {
      assert.ok(error instanceof TypeError);
      assert.equal(error.code, 'ERR_INVALID_ARG_VALUE');
      assert.match(error.message, /detached ArrayBuffer/);
    });
  }
});

test('wrong arguments: Node\'s codes and error types, and messages that say what is accepted', async () => {
  const { data, info } = image;
  const grey = Buffer.alloc(24);
  const greyInfo = { width: 6, height: 4, channels: 1 };
  const palette = (entries) => Array.from({ length: entries }, (_, k) => [k, k, k]);
  const indexed = { ...greyInfo, palette: palette(4) };
  const pastPalette = Buffer.from(grey);
  pastPalette[9] = 7;
  pastPalette[20] = 4;
  const file = path.join(folder, 'x.bmp');
  const cases = [
    ['decode', [42], TypeError, 'ERR_INVALID_ARG_TYPE', /"input" argument must be an instance of Buffer, TypedArray, DataView or ArrayBuffer. Received type number \(42\)/],
    ['decode', ['picture.bmp'], TypeError, 'ERR_INVALID_ARG_TYPE', /read\(\) and readSync\(\) take a file name/],
    ['read', [valid], TypeError, 'ERR_INVALID_ARG_TYPE', /"path" argument must be of type string or an instance of URL.*decode\(\)/],
    ['read', ['a\u0000b.bmp'], TypeError, 'ERR_INVALID_ARG_VALUE', /without null bytes/],
    ['read', [''], TypeError, 'ERR_INVALID_ARG_VALUE', /non-empty/],
    ['header', [{}], TypeError, 'ERR_INVALID_ARG_TYPE', /Received an instance of Object/],
    ['decode', [valid, 'rgb'], TypeError, 'ERR_INVALID_ARG_TYPE', /"options" argument must be of type object/],
    ['decode', [valid, { layout: 'RGB' }], TypeError, 'ERR_INVALID_ARG_VALUE', /'options.layout' must be one of: 'rgb', 'bgr', 'rgba', 'bgra', 'gray', 'index'. Received 'RGB'/],
    ['read', [file, { layout: 'cmyk' }], TypeError, 'ERR_INVALID_ARG_VALUE', /one of: 'rgb', 'bgr', 'rgba', 'bgra', 'gray', 'index'/],
    ['decode', [valid, { maxPixels: '10' }], TypeError, 'ERR_INVALID_ARG_TYPE', /"options.maxPixels" property must be of type number/],
    ['decode', [valid, { maxPixels: -1 }], RangeError, 'ERR_OUT_OF_RANGE', /"options.maxPixels" is out of range/],
    ['decode', [valid, { maxPixels: NaN }], RangeError, 'ERR_OUT_OF_RANGE', /Received NaN/],
    ['encode', ['pixels', info], TypeError, 'ERR_INVALID_ARG_TYPE', /"data" argument must be an instance of Buffer, Uint8Array or Uint8ClampedArray/],
    ['encode', [new Float32Array(72), info], TypeError, 'ERR_INVALID_ARG_TYPE', /Received an instance of Float32Array/],
    ['encode', [data, null], TypeError, 'ERR_INVALID_ARG_TYPE', /"info" argument must be of type object/],
    ['encode', [data, { ...info, width: 0 }], RangeError, 'ERR_OUT_OF_RANGE', /"info.width" is out of range. It must be an integer >= 1 and <= 2147483647. Received 0/],
    ['encode', [data, { ...info, width: 2.5 }], RangeError, 'ERR_OUT_OF_RANGE', /info.width/],
    ['encode', [data, { ...info, height: 2 ** 31 }], RangeError, 'ERR_OUT_OF_RANGE', /info.height/],
    ['encode', [data, { ...info, height: '4' }], TypeError, 'ERR_INVALID_ARG_TYPE', /"info.height" property must be of type number/],
    ['encode', [data, { ...info, channels: 2 }], RangeError, 'ERR_OUT_OF_RANGE', /It must be 1 \(grey or palette indices\), 3 \(RGB\) or 4 \(RGBA\)/],
    ['encode', [data, { ...info, layout: 'rgba' }], TypeError, 'ERR_INVALID_ARG_VALUE', /does not fit 3 channels: it may be 'rgb' or 'bgr'/],
    ['encode', [data, info, { stride: 17 }], RangeError, 'ERR_OUT_OF_RANGE', /"options.stride" is out of range. It must be an integer >= 18/],
    ['encode', [data, info, { dpi: -1 }], RangeError, 'ERR_OUT_OF_RANGE', /"options.dpi" is out of range. It must be an integer >= 0 and <= 54546084/],
    ['encode', [data, info, { dpi: 54546085 }], RangeError, 'ERR_OUT_OF_RANGE', /options.dpi/],
    ['encode', [data.subarray(1), info], RangeError, 'ERR_OUT_OF_RANGE', /"data.byteLength" is out of range. It must be >= 72 for 6 x 4 pixels of 3 channels, 18 bytes a row. Received 71/],
    ['encode', [data, info, { stride: 19 }], RangeError, 'ERR_OUT_OF_RANGE', />= 75 for 6 x 4 pixels/],
    ['encode', [data, { width: 2 ** 30, height: 1, channels: 4 }], RangeError, 'ERR_OUT_OF_RANGE', /"info.width" is out of range. It must be <= 536870911 for 4 channels/],
    ['encode', [data, info, { bitsPerPixel: 8 }], RangeError, 'ERR_OUT_OF_RANGE', /"options.bitsPerPixel" is out of range. It must be 24, 16 \(5-6-5\) or 15 \(5-5-5\) for 'rgb'. Received 8/],
    ['encode', [grey, greyInfo, { bitsPerPixel: 4 }], RangeError, 'ERR_OUT_OF_RANGE', /8, 16 \(5-6-5\) or 15 \(5-5-5\) for 'gray'; 1, 2, 4 and 8 save palette indices, with info.palette/],
    ['encode', [data, info, { bitsPerPixel: '16' }], TypeError, 'ERR_INVALID_ARG_TYPE', /"options.bitsPerPixel" property must be of type number/],
    ['encode', [data, info, { rle: true }], TypeError, 'ERR_INVALID_ARG_VALUE', /'options.rle' codes palette indices only/],
    ['encode', [grey, indexed, { rle: 1 }], TypeError, 'ERR_INVALID_ARG_TYPE', /"options.rle" property must be of type boolean/],
    ['encode', [grey, indexed, { bitsPerPixel: 3 }], RangeError, 'ERR_OUT_OF_RANGE', /It must be 1, 2, 4 or 8 for palette indices. Received 3/],
    ['encode', [grey, indexed, { bitsPerPixel: 2, rle: true }], RangeError, 'ERR_OUT_OF_RANGE', /It must be 4 or 8 with options.rle/],
    ['encode', [grey, { ...indexed, palette: palette(5) }, { bitsPerPixel: 2 }], RangeError, 'ERR_OUT_OF_RANGE', /"info.palette.length" is out of range. It must be <= 4 for 2 bits per pixel. Received 5/],
    ['encode', [grey, { ...greyInfo, layout: 'index' }], TypeError, 'ERR_INVALID_ARG_TYPE', /"info.palette" property must be an array of \[red, green, blue\] entries. Received undefined/],
    ['encode', [grey, { ...indexed, palette: Buffer.alloc(6) }], TypeError, 'ERR_INVALID_ARG_TYPE', /Received an instance of Buffer/],
    ['encode', [grey, { ...indexed, palette: [] }], RangeError, 'ERR_OUT_OF_RANGE', /"info.palette.length" is out of range. It must be >= 1 and <= 256. Received 0/],
    ['encode', [grey, { ...indexed, palette: palette(257) }], RangeError, 'ERR_OUT_OF_RANGE', /Received 257/],
    ['encode', [grey, { ...indexed, palette: [[0, 0, 0], [1, 2]] }], TypeError, 'ERR_INVALID_ARG_VALUE', /'info.palette\[1\]' must be \[red, green, blue\]/],
    ['encode', [grey, { ...indexed, palette: [[0, 0, 256]] }], RangeError, 'ERR_OUT_OF_RANGE', /"info.palette\[0\]\[2\]" is out of range. It must be an integer >= 0 and <= 255/],
    ['encode', [grey, { ...indexed, palette: [[0, '0', 0]] }], TypeError, 'ERR_INVALID_ARG_TYPE', /"info.palette\[0\]\[1\]" property must be of type number/],
    ['encode', [data, { ...info, palette: palette(2) }], TypeError, 'ERR_INVALID_ARG_VALUE', /'info.palette' goes with info.layout 'index' \(1 channel\), not 'rgb'/],
    ['encode', [grey, { ...greyInfo, layout: 'gray', palette: palette(2) }], TypeError, 'ERR_INVALID_ARG_VALUE', /not 'gray'/],
    ['encode', [pastPalette, indexed], RangeError, 'ERR_OUT_OF_RANGE', /"data\[9\]" is out of range. It must be < 4, an index into info.palette \(row 1, column 3\). Received 7/],
    ['write', [file, pastPalette, indexed, { rle: true }], RangeError, 'ERR_OUT_OF_RANGE', /"data\[9\]" is out of range/],
    ['write', [42, data, info], TypeError, 'ERR_INVALID_ARG_TYPE', /"path" argument/],
    ['write', [file, data, { ...info, channels: 5 }], RangeError, 'ERR_OUT_OF_RANGE', /info.channels/],
  ];
  for (const [name, args, type, code, message] of cases) {
    await bothForms(...forms(name, ...args), (error) => {
      assert.ok(error instanceof type, `${name}: ${error}`);
      assert.equal(error.code, code, `${name}: ${error.message}`);
      assert.match(error.message, message);
    });
  }
  assert.equal(fs.existsSync(file), false, 'a refused save touches no file');
});

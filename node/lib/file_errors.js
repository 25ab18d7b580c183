'use strict';
// Errors about files, as fs reports them: `code` ('ENOENT', 'EACCES',
// 'EISDIR', ...), `errno`, `syscall` and `path`. The library's readers say
// only that a file cannot be opened (-1), so the file is opened here to learn
// why; its first bytes, read at the same time, say why a file is not a BMP
// the library decodes.

const fs = require('node:fs');
const util = require('node:util');

// The file header and the largest information header.
const HEAD_BYTES = 14 + 124;

// What opening and reading a file's start gives: { error } or { head, size }.
function inspectFileSync(path) {
  let descriptor;
  try {
    descriptor = fs.openSync(path, 'r');
    const head = Buffer.alloc(HEAD_BYTES);
    const count = fs.readSync(descriptor, head, 0, HEAD_BYTES, 0);
    return { head: head.subarray(0, count), size: fs.fstatSync(descriptor).size };
  } catch (error) {
    return { error: withPath(error, path) };
  } finally {
    if (descriptor !== undefined) {
      fs.closeSync(descriptor);
    }
  }
}

async function inspectFile(path) {
  let handle;
  try {
    handle = await fs.promises.open(path, 'r');
    const head = Buffer.alloc(HEAD_BYTES);
    const { bytesRead } = await handle.read(head, 0, HEAD_BYTES, 0);
    return { head: head.subarray(0, bytesRead), size: (await handle.stat()).size };
  } catch (error) {
    return { error: withPath(error, path) };
  } finally {
    await handle?.close();
  }
}

// A folder opens on POSIX and fails at the read, where fs names no path.
function withPath(error, path) {
  if (error.path === undefined) {
    error.path = path;
  }
  return error;
}

// Node's errno values (negative on POSIX, libuv's on Windows) by name.
let errnoByName;
function errnoOf(code) {
  if (errnoByName === undefined) {
    errnoByName = new Map([...util.getSystemErrorMap()].map(([errno, [name]]) => [name, errno]));
  }
  return errnoByName.get(code);
}

function systemError(code, syscall, path) {
  const errno = errnoOf(code);
  const description = errno === undefined ? 'i/o error' : util.getSystemErrorMap().get(errno)[1];
  const error = new Error(`${code}: ${description}, ${syscall} '${path}'`);
  return Object.assign(error, { errno, code, syscall, path });
}

// The system's codes that a saver's failures leave on Windows (GetLastError),
// by the name libuv gives them.
const WINDOWS_CODES = new Map([
  [2, 'ENOENT'], [3, 'ENOENT'], [5, 'EACCES'], [32, 'EBUSY'], [39, 'ENOSPC'],
  [112, 'ENOSPC'], [123, 'ENOENT'], [206, 'ENAMETOOLONG'], [267, 'ENOTDIR'],
]);
// Codes of a file that was created but could not be written whole.
const WRITE_CODES = new Set(['ENOSPC', 'EDQUOT', 'EFBIG', 'EIO']);

// The error of a save that failed with the system's code `systemCode`
// (errno; GetLastError on Windows).
function saveError(systemCode, path) {
  let code;
  if (process.platform === 'win32') {
    code = WINDOWS_CODES.get(systemCode) ?? 'EIO';
  } else {
    code = util.getSystemErrorMap().get(-systemCode)?.[0] ?? 'EIO';
  }
  return systemError(code, WRITE_CODES.has(code) ? 'write' : 'open', path);
}

module.exports = { inspectFile, inspectFileSync, saveError, systemError };

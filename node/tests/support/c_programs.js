'use strict';
// The C programs the tests and the benchmark build against the library the
// project's CMake build made (TAVBMP_LIBRARY, as for the Python package, or
// build/libtavbmp.so.1 of the checkout): C hosts to compare the package with.

const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const CHECKOUT = path.resolve(__dirname, '..', '..', '..');

// The library's path, or a reason why there is none.
function cLibrary() {
  const named = process.env.TAVBMP_LIBRARY;
  if (named !== undefined) {
    if (!fs.existsSync(named)) {
      throw new Error(`TAVBMP_LIBRARY names ${named}, which does not exist`);
    }
    return { library: path.resolve(named) };
  }
  const built = path.join(CHECKOUT, 'build', 'libtavbmp.so.1');
  if (fs.existsSync(built)) {
    return { library: built };
  }
  return {
    missing:
      `no C library to compare with: build it (cmake --preset default && cmake --build ` +
      `--preset default --target tavbmp) or name it in TAVBMP_LIBRARY`,
  };
}

// Compiles `source` against the library into a folder of the temporary
// folder named by what went in, so that an unchanged program is built once.
function buildCProgram(source, library) {
  const text = fs.readFileSync(source);
  const key = crypto.createHash('sha256').update(text).update(library).update(
    String(fs.statSync(library).mtimeMs)).digest('hex').slice(0, 16);
  const folder = path.join(os.tmpdir(), `tavbmp-node-c-${key}`);
  const program = path.join(folder, path.basename(source, '.c'));
  if (!fs.existsSync(program)) {
    fs.mkdirSync(folder, { recursive: true });
    const building = `${program}.${process.pid}`;
    execFileSync('cc', ['-std=c99', '-O2', '-Wall', '-Wextra', '-Werror',
      '-I', path.join(CHECKOUT, 'include'), source, library,
      `-Wl,-rpath,${path.dirname(library)}`, '-o', building]);
    fs.renameSync(building, program);
  }
  return program;
}

module.exports = { CHECKOUT, buildCProgram, cLibrary };

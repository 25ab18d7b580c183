'use strict';
// The native addon, built from node/addon/ and the library's sources when the
// package is installed (cmake-js, the package's install script).

const path = require('node:path');

const built = path.join(__dirname, '..', 'build', 'Release', 'tavbmp.node');

function load() {
  try {
    return require(built);
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND') {
      throw error;
    }
    const missing = new Error(
      `tavbmp's addon is not built (${built} is missing): run npm install in the package's ` +
        'folder, which builds it with cmake and a C++ compiler',
    );
    missing.code = 'ERR_TAVBMP_NOT_BUILT';
    missing.cause = error;
    throw missing;
  }
}

module.exports = load();

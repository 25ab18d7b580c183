'use strict';
// Run by npm pack (prepack): copies what the addon's build needs from the
// library's checkout into the package, so that the tarball builds on a
// machine with no tavbmp: include/tavbmp.h, src/ and the two cmake files that
// list and compile the sources (into native/); and the licence and the
// changelog. Refuses to pack when package.json's version is not the one
// include/tavbmp.h states. With --clean (postpack), removes the copies again.

const fs = require('node:fs');
const path = require('node:path');

const packageDir = path.join(__dirname, '..');
const checkout = path.join(packageDir, '..');
const copied = path.join(packageDir, 'native');
// Copied beside package.json, where npm shows them.
const TOP_FILES = ['LICENSE', 'CHANGELOG.md'];

// What the addon's build takes from the library, relative to its checkout.
const LIBRARY_FILES = [
  'include/tavbmp.h',
  'src',
  'cmake/tavbmp_sources.cmake',
  'cmake/tavbmp_compile_options.cmake',
];

function headerVersion(header) {
  const text = fs.readFileSync(header, 'utf8');
  const part = (name) => {
    const match = new RegExp(`^#define TAVBMP_VERSION_${name} +([0-9]+)$`, 'm').exec(text);
    if (!match) {
      throw new Error(`${header} does not define TAVBMP_VERSION_${name}`);
    }
    return match[1];
  };
  return `${part('MAJOR')}.${part('MINOR')}.${part('PATCH')}`;
}

function fail(message) {
  console.error(`tavbmp prepack: ${message}`);
  process.exit(1);
}

const inCheckout = fs.existsSync(path.join(checkout, 'include', 'tavbmp.h'));

if (process.argv.includes('--clean')) {
  if (inCheckout) {
    fs.rmSync(copied, { recursive: true, force: true });
    for (const file of TOP_FILES) {
      fs.rmSync(path.join(packageDir, file), { force: true });
    }
  }
  process.exit(0);
}

if (inCheckout) {
  fs.rmSync(copied, { recursive: true, force: true });
  for (const file of LIBRARY_FILES) {
    fs.cpSync(path.join(checkout, file), path.join(copied, file), { recursive: true });
  }
  for (const file of TOP_FILES) {
    fs.copyFileSync(path.join(checkout, file), path.join(packageDir, file));
  }
} else if (!fs.existsSync(path.join(copied, 'include', 'tavbmp.h'))) {
  fail(`neither a tavbmp checkout around ${packageDir} nor a copy of its sources in ${copied}`);
}

const version = headerVersion(path.join(copied, 'include', 'tavbmp.h'));
const packageVersion = JSON.parse(fs.readFileSync(path.join(packageDir, 'package.json'), 'utf8')).version;
if (packageVersion !== version) {
  fail(
    `package.json states version ${packageVersion}, include/tavbmp.h ${version}: ` +
      `set the package's with npm version --no-git-tag-version ${version}`,
  );
}

'use strict';
// The two corpora of BMP files beside the checkout: ../shared/bmpsuite
// (valid, questionable and malformed files) and ../shared/realworld-bmp
// (files from other codecs' test suites), read where they are.

const fs = require('node:fs');
const path = require('node:path');
const { CHECKOUT } = require('./c_programs.js');

const SHARED = path.join(CHECKOUT, '..', 'shared');
const CORPORA = {
  bmpsuite: path.join(SHARED, 'bmpsuite'),
  realworld: path.join(SHARED, 'realworld-bmp'),
};

// Every BMP file of a corpus, sorted, or a reason to skip when it is missing.
function corpusFiles(corpus) {
  const folder = CORPORA[corpus];
  if (!fs.existsSync(folder)) {
    return { missing: `${folder} is missing: the ${corpus} corpus is not checked` };
  }
  const files = fs
    .readdirSync(folder, { recursive: true })
    .filter((name) => /\.(bmp|dib)$/i.test(name))
    .map((name) => path.join(folder, name))
    .sort();
  return { files };
}

module.exports = { CORPORA, corpusFiles };

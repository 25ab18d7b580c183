// The ES module face of tavbmp: the functions of index.js as named exports,
// and all of them as the default export.
import tavbmp from './index.js';

export const {
  decode,
  decodeSync,
  read,
  readSync,
  header,
  headerSync,
  describe,
  describeSync,
  encode,
  encodeSync,
  write,
  writeSync,
  LAYOUTS,
  DEFAULT_MAX_PIXELS,
  version,
} = tavbmp;
export default tavbmp;

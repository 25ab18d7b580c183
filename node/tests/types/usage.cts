// The CommonJS face as TypeScript sees it (compiled, never run).
import tavbmp = require('tavbmp');

export const rgba: 4 = tavbmp.decodeSync(Buffer.alloc(0), { layout: 'bgra' }).info.channels;
export const sameObject: typeof tavbmp.decode = tavbmp.default.decode;

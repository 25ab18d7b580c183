'use strict';
// Argument errors worded and coded as Node's own functions word and code
// them, so that a program handles them as it handles fs's.

const util = require('node:util');

// How Node's messages show the value they received.
function received(value) {
  if (value === undefined || value === null) {
    return ` Received ${value}`;
  }
  if (typeof value === 'function') {
    return ` Received function ${value.name || '<anonymous>'}`;
  }
  if (typeof value === 'object') {
    const name = value.constructor && value.constructor.name;
    return name ? ` Received an instance of ${name}` : ` Received ${util.inspect(value, { depth: -1 })}`;
  }
  let shown = util.inspect(value, { colors: false });
  if (shown.length > 28) {
    shown = `${shown.slice(0, 25)}...`;
  }
  return ` Received type ${typeof value} (${shown})`;
}

function coded(ErrorType, code, message) {
  const error = new ErrorType(message);
  error.code = code;
  return error;
}

// name: 'input' for an argument, 'options.layout' for a property.
function describe(name) {
  return name.includes('.') ? `The "${name}" property` : `The "${name}" argument`;
}

function invalidType(name, expected, value) {
  return coded(TypeError, 'ERR_INVALID_ARG_TYPE', `${describe(name)} must be ${expected}.${received(value)}`);
}

// `shown`: how to show the value where inspecting it would throw (a
// DataView over a detached buffer does).
function invalidValue(name, reason, value, shown = util.inspect(value, { depth: 0 })) {
  const kind = name.includes('.') ? 'property' : 'argument';
  return coded(TypeError, 'ERR_INVALID_ARG_VALUE', `The ${kind} '${name}' ${reason}. Received ${shown}`);
}

function outOfRange(name, range, value) {
  return coded(
    RangeError,
    'ERR_OUT_OF_RANGE',
    `The value of "${name}" is out of range. It must be ${range}. Received ${util.inspect(value)}`,
  );
}

module.exports = { coded, invalidType, invalidValue, outOfRange };

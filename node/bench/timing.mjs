// Timing for the benchmark: rounds in which every contender runs in a new
// shuffled order (a fixed seed), each contender's median per round, and the
// median over rounds with the quartiles of each round's ratio to a baseline.

export function median(values) {
  return quantile(values, 0.5);
}

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
}

// A small deterministic generator, so that every run shuffles the same way.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}
const random = generator(20261218);

export function shuffled(items) {
  const order = [...items];
  for (let k = order.length - 1; k > 0; k -= 1) {
    const j = Math.floor(random() * (k + 1));
    [order[k], order[j]] = [order[j], order[k]];
  }
  return order;
}

// With --cpu-time, the synchronous calls are timed by the process's processor
// time (microseconds, so a batch at once: each call is the batch's mean).
const CPU_TIME = process.argv.includes('--cpu-time');
if (CPU_TIME) {
  process.env.TAVBMP_BENCH_CPU_TIME = '1';
}

function cpuMilliseconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

// Milliseconds of each of `reps` calls of a synchronous function.
export function timeSync(call, reps) {
  if (CPU_TIME) {
    const start = cpuMilliseconds();
    for (let n = 0; n < reps; n += 1) {
      call();
    }
    return Array(reps).fill((cpuMilliseconds() - start) / reps);
  }
  const times = [];
  for (let n = 0; n < reps; n += 1) {
    const start = process.hrtime.bigint();
    call();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return times;
}

// Milliseconds of each of `reps` awaited calls, one after another.
export async function timeAsync(call, reps) {
  const times = [];
  for (let n = 0; n < reps; n += 1) {
    const start = process.hrtime.bigint();
    await call();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return times;
}

// Runs `rounds` rounds of the contenders ({ name: async () => milliseconds
// of one call, the median of that round's calls }) and returns, per name,
// { ms: median over rounds, times: each round's, ratio: { median, low, high }
// of each round's ratio to `baseline` }.
export async function rounds(contenders, count, baseline) {
  const perRound = Object.fromEntries(Object.keys(contenders).map((name) => [name, []]));
  for (let round = 0; round < count; round += 1) {
    for (const name of shuffled(Object.keys(contenders))) {
      perRound[name].push(await contenders[name]());
    }
  }
  const results = {};
  for (const [name, times] of Object.entries(perRound)) {
    const ratios = baseline === undefined ? [] : times.map((time, k) => time / perRound[baseline][k]);
    results[name] = {
      ms: median(times),
      times,
      ratio: ratios.length ? { median: median(ratios), low: quantile(ratios, 0.25), high: quantile(ratios, 0.75) } : undefined,
    };
  }
  return results;
}

// Calls to time in a round so that it takes about `budget` milliseconds, and
// at least `least`: the median of a round then leaves out its first call, which
// alone meets memory the process has not touched before.
export function repsFor(oneCallMs, budget, most = 1000, least = 1) {
  return Math.max(least, Math.min(most, Math.round(budget / Math.max(oneCallMs, 1e-3))));
}

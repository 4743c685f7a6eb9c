// Random terminal output of up to 64 bytes, from a seed: CSI, OSC, DCS, ESC and C1 forms with
// random counts, parameters, sub-parameters, private markers and intermediates, after a printed
// character now and then (for the sequences that act on the one before them), and now and then
// one sequence repeated to fill the 64 bytes.

/** A small seeded generator of 32-bit numbers (mulberry32). */
function random32(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (t ^ (t >>> 14)) >>> 0;
  };
}

const MAX_SEQUENCE_BYTES = 64;

const ESC = '\x1b';
// Finals that act on a count, the cursor, the screen or a mode; the rest of 0x40-0x7e is drawn too.
const CSI_FINALS = 'LMST@PXIZbABCDEFGHJKdefghlmnpqrstu`acxz{|}~';
const OSC_NUMBERS = [0, 1, 2, 4, 7, 8, 10, 11, 12, 52, 104, 110, 111, 112, 133, 633, 1337];
const PRINTABLES = ['x', ' ', '中', '😀', 'e\u0301', '#', 'é', '\u200b', 'ﾊ'];
const LARGE = [65535, 65536, 99999999, 2147483647, 4294967295];

export function createSequenceGenerator(seed) {
  const next = random32(seed);
  const below = (n) => next() % n;
  const chance = (percent) => below(100) < percent;
  const pick = (items) => items[below(items.length)];
  const char = (from, to) => String.fromCharCode(from + below(to - from + 1));

  const count = () => {
    const kind = below(10);
    if (kind < 4) return String(below(10));
    if (kind < 6) return String(below(1000));
    if (kind < 8) return String(below(2147483647) >>> below(31));
    if (kind < 9) return String(pick(LARGE));
    return Array.from({ length: 11 + below(30) }, () => char(0x30, 0x39)).join('');
  };
  const params = () => {
    let text = '';
    for (let i = below(5); i > 0; i--) {
      text += chance(15) ? '' : count();
      while (chance(15)) text += ':' + (chance(20) ? '' : count());
      if (i > 1) text += ';';
    }
    return text;
  };
  const intermediates = (percent) => {
    let text = '';
    while (text.length < 2 && chance(percent)) text += char(0x20, 0x2f);
    return text;
  };
  const terminator = () => pick(['\x07', ESC + '\\', '\u009c', '', '\x18']);
  const data = (length) => Array.from({ length }, () => (chance(80) ? char(0x20, 0x7e) : pick(PRINTABLES))).join('');

  const forms = [
    // CSI, as ESC [ or as the 8-bit C1 control
    () =>
      (chance(80) ? ESC + '[' : '\u009b') +
      (chance(25) ? char(0x3c, 0x3f) : '') +
      params() +
      intermediates(15) +
      (chance(70) ? pick(CSI_FINALS) : char(0x40, 0x7e)),
    // OSC
    () =>
      (chance(80) ? ESC + ']' : '\u009d') +
      (chance(90) ? String(pick(OSC_NUMBERS)) : count()) +
      ';' +
      data(below(30)) +
      terminator(),
    // DCS
    () =>
      (chance(80) ? ESC + 'P' : '\u0090') +
      params() +
      intermediates(50) +
      char(0x40, 0x7e) +
      data(below(30)) +
      terminator(),
    // ESC with intermediates
    () => ESC + intermediates(30) + char(0x30, 0x7e),
    // SOS, PM, APC strings
    () => ESC + pick(['X', '^', '_']) + data(below(30)) + terminator(),
    // C0 and C1 controls
    () => (chance(50) ? pick(['\n', '\r', '\b', '\t', '\x0b', '\x0c', '\x0e', '\x0f', '\x18', '\x1a']) : char(0x80, 0x9f)),
  ];
  const weights = [50, 12, 10, 10, 4]; // in percent; the last form takes the rest
  const form = () => {
    let roll = below(100);
    for (let i = 0; i < weights.length; i++) {
      if (roll < weights[i]) return forms[i]();
      roll -= weights[i];
    }
    return forms[forms.length - 1]();
  };

  const encoder = new TextEncoder();
  return {
    /**
     * The next piece of output, cut to 64 bytes: one to three sequences, or now and then one
     * short sequence over and over (the most a piece can hold of one costly function).
     */
    next() {
      let text = chance(30) ? pick(PRINTABLES) : '';
      if (chance(8)) {
        const one = text + form();
        text = one.repeat(Math.ceil(MAX_SEQUENCE_BYTES / Math.max(1, encoder.encode(one).length)));
      } else {
        for (let i = 1 + below(3); i > 0; i--) text += form();
      }
      return encoder.encode(text).subarray(0, MAX_SEQUENCE_BYTES);
    },
    /** A number below `n`, for the driver's own choices (sizes, fill text). */
    below,
  };
}

// Random terminal output of up to 64 bytes, from a seed: CSI, OSC, DCS, ESC and C1 forms with
// random counts, parameters, sub-parameters, private markers and intermediates, after a printed
// character now and then (for the sequences that act on the one before them), and now and then
// one sequence repeated to fill the 64 bytes. Besides, output that builds up what the terminal
// holds over many pieces (a run of combining marks, hyperlinks, screen switches, scroll-region
// edits, malformed UTF-8), so that a cost growing with that state shows, and the epochs that
// tell which of the two a piece belongs to.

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

/** The kinds of output that build up state over many pieces. */
export const BUILD_UPS = ['marks', 'links', 'switches', 'regions', 'malformed'];

// Combining marks: Latin, overlays, symbols, half marks, Hebrew, Thai, and two beyond the first plane.
const MARKS = [0x301, 0x300, 0x308, 0x336, 0x20d7, 0xfe20, 0x5b8, 0xe48, 0x1d167, 0xe0101];
const BASES = ['e', 'x', '中', 'ﾊ', '😀'];
const SWITCHES = ['\x1b[?1049h', '\x1b[?1049l', '\x1b[?47h', '\x1b[?47l', '\x1b[?1047h', '\x1b[?1047l', '\x1b[?1048h', '\x1b[?1048l'];
// Bytes that UTF-8 never has in that place: lone continuations, over-long and cut forms, surrogates, 0xf5 to 0xff.
const MALFORMED = [[0x80], [0xbf], [0xc0, 0xaf], [0xe0, 0x80, 0xaf], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80], [0xe4, 0xb8], [0xf0, 0x9f], [0xf8, 0x88, 0x80, 0x80, 0x80], [0xfe], [0xff]];

/**
 * Output that builds up state of one `kind` (of BUILD_UPS), 64 bytes a piece: for the first
 * BUILD_PIECES pieces only that kind, then pieces of the other kinds and random sequences, which
 * act on what was built (line inserts among thousands of links, switches over a long run of
 * marks).
 */
export function createBuildUpGenerator(seed, kind) {
  const sequences = createSequenceGenerator(seed ^ 0x2545f491);
  const next = random32(seed);
  const below = (n) => next() % n;
  const chance = (percent) => below(1000) < percent * 10;
  const pick = (items) => items[below(items.length)];
  const encoder = new TextEncoder();
  let drawn = 0;
  let link = 0;

  const pieces = {
    // One run of marks on one cell from piece to piece; a new base character only now and then.
    marks: () => (drawn === 0 || chance(0.1) ? pick(BASES) : '') + Array.from({ length: 40 }, () => String.fromCodePoint(pick(MARKS))).join(''),
    // Links, most with an id, now and then one id again on a new line, as a link that spans lines.
    links: () => {
      const id = chance(20) && link > 0 ? link - 1 : link++;
      const open = chance(80) ? `\x1b]8;id=${id};https://h${id}.invalid/\x1b\\` : `\x1b]8;;https://h${id}.invalid/\x1b\\`;
      return `${open}L${id}\x1b]8;;\x1b\\${chance(70) ? '\r\n' : ' '}`;
    },
    // Switches of screen with a little text on each side.
    switches: () => Array.from({ length: 4 }, () => pick(SWITCHES) + (chance(50) ? pick(BASES) : '')).join(''),
    // Scroll regions with line inserts, deletes and scrolls of any count inside them.
    regions: () => {
      const top = 1 + below(chance(70) ? 12 : 60);
      const edit = () => `\x1b[${top + below(20)}H\x1b[${pick(['', '1', '7', '99', '99999999'])}${pick(['L', 'M', 'S', 'T'])}`;
      return `\x1b[${top};${top + 1 + below(60)}r${edit()}${edit()}${chance(50) ? '\x1bM\x1bD' : 'row\r\n'}`;
    },
    // Malformed UTF-8 among printable text and now and then a line feed; a form may be cut by the piece's end.
    malformed: () => {
      const bytes = [];
      while (bytes.length < MAX_SEQUENCE_BYTES) {
        if (chance(60)) bytes.push(...pick(MALFORMED));
        else if (chance(10)) bytes.push(0x0a);
        else bytes.push(0x20 + below(0x5f));
      }
      return Uint8Array.from(bytes);
    },
  };
  const others = BUILD_UPS.filter((other) => other !== kind);
  const encoded = (piece) => (typeof piece === 'string' ? encoder.encode(piece) : piece).subarray(0, MAX_SEQUENCE_BYTES);
  return {
    next() {
      const building = drawn < BUILD_PIECES;
      const piece = building ? pieces[kind]() : chance(70) ? pieces[pick(others)]() : null;
      drawn++;
      return piece === null ? sequences.next() : encoded(piece);
    },
    below,
  };
}

/** Pieces in an epoch of random sequences, after which the terminal starts afresh. */
export const EPOCH = 256;
/** Pieces in an epoch that builds up state: 64 random epochs, then one of these, and so on. */
export const BUILD_UP_EPOCH = 64 * EPOCH;
/** The pieces of a build-up epoch that only build; the rest act on what they built. */
const BUILD_PIECES = (BUILD_UP_EPOCH * 3) / 4;
const RANDOM_EPOCHS = 64;
const BLOCK = RANDOM_EPOCHS * EPOCH + BUILD_UP_EPOCH;

/**
 * The epoch piece `index` belongs to: where it starts, where the next one starts, and which
 * output it has (null for random sequences, else one of BUILD_UPS, taken in turn).
 */
export function epochOf(index) {
  const block = Math.floor(index / BLOCK);
  const at = index % BLOCK;
  if (at < RANDOM_EPOCHS * EPOCH) {
    const start = index - (at % EPOCH);
    return { start, end: start + EPOCH, buildUp: null };
  }
  const start = block * BLOCK + RANDOM_EPOCHS * EPOCH;
  return { start, end: start + BUILD_UP_EPOCH, buildUp: BUILD_UPS[block % BUILD_UPS.length] };
}

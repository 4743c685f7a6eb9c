// A block of about 1 MiB of mixed terminal output: build-log lines with colours, bold, Chinese
// text and box-drawing characters. Deterministic, so the file `cat` shows and the bytes written
// from memory are the same; the function is also handed to the page as source text.
export function outputBlock(eol) {
  const colours = [31, 32, 33, 34, 35, 36, 90, 91, 92, 93, 94, 95];
  const words = ['compiling', 'src/terminal/pool.ts', 'ok', 'warning:', '日志', '中文输出', '错误', '0x7f3a9c',
    '—', '[====>    ]', '✓', 'tarnwick', 'linking', 'test', '│', '└─', 'µs', 'done', 'cache', '→'];
  let seed = 42;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const lines = [];
  let size = 0;
  for (let line = 0; size < 1 << 20; line++) {
    let text = `\x1b[${colours[next(colours.length)]}m[${String(line).padStart(6, ' ')}]\x1b[0m `;
    const count = 4 + next(9);
    for (let w = 0; w < count; w++) {
      const word = words[next(words.length)];
      text += next(5) === 0 ? `\x1b[1;${colours[next(colours.length)]}m${word}\x1b[0m ` : `${word} `;
    }
    text += eol;
    lines.push(text);
    size += new TextEncoder().encode(text).length;
  }
  return new TextEncoder().encode(lines.join(''));
}

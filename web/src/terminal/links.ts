// Which printed text is a web link, and the links whose host is not plain ASCII. The web-links
// add-on finds links by `LINK_PATTERN`, but it keeps only those whose text begins with the host as
// the URL parser gives it back; an internationalised host comes back in its ASCII form ("xn--…"),
// so the add-on drops every such link, and `internationalLinks` provides them from the same pattern.
import type { IBufferCell, IBufferLine, ILink, ILinkProvider, Terminal } from '@xterm/xterm';

/** Characters other than ASCII that a link holds: letters, marks, digits and symbols of any script. */
const WORLD = String.raw`[^\x00-\x7F\p{P}\p{Z}\p{C}]`;
/** ASCII a link holds anywhere: RFC 3986's characters but the quote and the parentheses. */
const INNER = String.raw`[A-Za-z0-9\-._~:/?#\[\]@!$&*+,;=%]|${WORLD}`;
/** What a link ends on: not the punctuation of the sentence around it (".", ",", ":", "!", "?", …). */
const LAST = String.raw`[A-Za-z0-9\-_~/#@$&+=%]|${WORLD}`;
/** Parentheses inside a link come in pairs, nested once at most: "Bracket_(disambiguation)". */
const PAIR = String.raw`\((?:${INNER}|\((?:${INNER})*\))*\)`;

/**
 * An http or https address: a closing parenthesis without its opening one, and punctuation at the
 * end, belong to the text around it ("(see https://example.com/path)." gives the address alone).
 */
export const LINK_PATTERN = new RegExp(String.raw`(?:https?|HTTPS?)://(?:${INNER}|${PAIR})*(?:${LAST}|${PAIR})`, 'u');

/** Whether the host of a link (the part after "//" up to the path) holds characters other than ASCII. */
function hasInternationalHost(link: string): boolean {
  const authority = link.slice(link.indexOf('//') + 2).split(/[/?#]/, 1)[0];
  return /[^\x00-\x7F]/.test(authority.slice(authority.lastIndexOf('@') + 1));
}

function parses(link: string): boolean {
  try {
    new URL(link);
    return true;
  } catch {
    return false;
  }
}

/** Cells a link may run over, above and below the row asked about, as the add-on looks. */
const MAX_SPAN_CELLS = 2048;

/** Rows' text and, for each of its UTF-16 units, the cell it is drawn in and that cell's width. */
interface RowText {
  text: string;
  cells: { x: number; y: number; width: number }[];
}

/**
 * The text of one row. Cells never written read as blanks, but not at the end of a row that goes
 * on in the next one: a wide character that did not fit there left that cell empty.
 */
function rowText(line: IBufferLine, y: number, continued: boolean, cell: IBufferCell, into: RowText): void {
  let end = line.length;
  if (continued) {
    while (end > 0 && line.getCell(end - 1, cell)?.getChars() === '') end--;
  }
  for (let x = 0; x < end; x++) {
    line.getCell(x, cell);
    const width = cell.getWidth();
    if (width === 0) continue; // the second half of a wide character
    const chars = cell.getChars() || ' ';
    into.text += chars;
    for (let i = 0; i < chars.length; i++) into.cells.push({ x, y, width });
  }
}

/**
 * Provides the links on a row (and the rows it is wrapped with) whose host is international, each
 * opened through `activate`; every other link is the add-on's.
 */
export function internationalLinks(term: Terminal, activate: ILink['activate']): ILinkProvider {
  return {
    provideLinks(row, callback) {
      const buffer = term.buffer.active;
      const at = row - 1;
      let top = at;
      while (top > 0 && buffer.getLine(top)?.isWrapped && (at - top) * term.cols < MAX_SPAN_CELLS) top--;
      let bottom = at;
      while (buffer.getLine(bottom + 1)?.isWrapped && (bottom - at) * term.cols < MAX_SPAN_CELLS) bottom++;
      const joined: RowText = { text: '', cells: [] };
      const cell = buffer.getNullCell();
      for (let y = top; y <= bottom; y++) {
        const line = buffer.getLine(y);
        if (line) rowText(line, y, y < bottom, cell, joined);
      }
      const links: ILink[] = [];
      for (const match of joined.text.matchAll(new RegExp(LINK_PATTERN.source, 'gu'))) {
        const text = match[0];
        if (!hasInternationalHost(text) || !parses(text)) continue;
        const first = joined.cells[match.index];
        const last = joined.cells[match.index + text.length - 1];
        links.push({
          // One-based cells, the end inclusive: the last character's last cell.
          range: { start: { x: first.x + 1, y: first.y + 1 }, end: { x: last.x + last.width, y: last.y + 1 } },
          text,
          activate,
        });
      }
      callback(links.length > 0 ? links : undefined);
    },
  };
}

// The icon set (inner SVG markup on a 16 by 16 grid) and the builder that draws one: outlines in
// the current text colour with rounded caps, so the zero-length segments show as dots.

const SVG_NS = 'http://www.w3.org/2000/svg';

export const icons = {
  plus: '<path d="M8 3.5v9M3.5 8h9"/>',
  close: '<path d="M4.5 4.5l7 7M11.5 4.5l-7 7"/>',
  splitVertical: '<rect x="2.5" y="3" width="11" height="10" rx="1.2"/><path d="M8 3v10"/>',
  splitHorizontal: '<rect x="2.5" y="3" width="11" height="10" rx="1.2"/><path d="M2.5 8h11"/>',
  settings:
    '<circle cx="8" cy="8" r="2.1"/>' +
    '<path d="M8 1.9v1.5M8 12.6v1.5M2.6 8H1.1M14.9 8h-1.5M4.2 4.2L3.1 3.1M12.9 12.9l-1.1-1.1M11.8 4.2l1.1-1.1M3.1 12.9l1.1-1.1"/>',
  sidebar: '<rect x="2" y="3" width="12" height="10" rx="1.2"/><path d="M6.2 3v10"/>',
  folder:
    '<path d="M2 5.2A1.2 1.2 0 013.2 4h2.3l1 1.4h4.3A1.2 1.2 0 0112 6.6v4.6a1.2 1.2 0 01-1.2 1.2H3.2A1.2 1.2 0 012 11.2z"/>',
  restart: '<path d="M13 8a5 5 0 11-1.6-3.7"/><path d="M13 2.6V5h-2.4"/>',
  edit: '<path d="M11.2 2.6l2.2 2.2-7.4 7.4-2.9.7.7-2.9z"/>',
  trash: '<path d="M3 4.5h10M6.4 4.5V3h3.2v1.5M4.6 4.5l.6 8.1h5.6l.6-8.1"/>',
  copy:
    '<rect x="5.5" y="5.5" width="8" height="8" rx="1.2"/>' +
    '<path d="M10.5 5.5v-2A1 1 0 009.5 2.5h-6A1 1 0 002.5 3.5v6a1 1 0 001 1h2"/>',
  paste:
    '<path d="M6 3.2h4M4.6 4.6h-1a1 1 0 00-1 1v7.2a1 1 0 001 1h6.8a1 1 0 001-1V5.6a1 1 0 00-1-1h-1"/>' +
    '<rect x="6" y="2" width="4" height="2.6" rx="0.8"/>',
  check: '<path d="M3.5 8.5l3 3 6-7"/>',
  warn: '<path d="M8 3v5.5M8 11.4v.01"/><circle cx="8" cy="8" r="6.2"/>',
  info: '<circle cx="8" cy="8" r="6.2"/><path d="M8 7.4v4M8 5.2v.01"/>',
} as const;

export type IconName = keyof typeof icons;

/** A new icon element drawing the markup at `size` pixels; hidden from assistive technology. */
export function svgIcon(markup: string, size = 16, viewBox = '0 0 16 16'): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', viewBox);
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  svg.setAttribute('fill', 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '1.4');
  svg.setAttribute('stroke-linecap', 'round');
  svg.setAttribute('stroke-linejoin', 'round');
  svg.setAttribute('aria-hidden', 'true');
  svg.innerHTML = markup;
  return svg;
}

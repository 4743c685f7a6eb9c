// The icon-only button of the pane headers and the title bar: its label follows the interface
// language through its `data-i18n-title` key.
import { el } from '../el';
import { translate, type MessageKey } from '../i18n';
import { icons, svgIcon, type IconName } from '../icons';

/** An `icon-btn` whose title and accessible name are the key's text. */
export function iconButton(icon: IconName, key: MessageKey, size: number): HTMLButtonElement {
  const text = translate(key);
  return el('button', { class: 'icon-btn', type: 'button', title: text, 'aria-label': text, 'data-i18n-title': key }, [
    svgIcon(icons[icon], size),
  ]);
}

// @vitest-environment happy-dom
// The typed-input adapter on the installed xterm.js, fed the events WebKitGTK sends for input
// methods, dead keys and plain keys (as seen in the real window): each commit is sent once,
// exactly as committed, however many came before it. Without the adapter the component sends
// commits made without a preedit again with the text before them, and a dead key's letter bare.
import { Terminal } from '@xterm/xterm';
import { afterEach, describe, expect, it } from 'vitest';

import { routeTypedInput } from '../../../web/src/terminal/typed-input';

const opened: Terminal[] = [];
afterEach(() => {
  for (const term of opened.splice(0)) term.dispose();
});

function terminal() {
  const term = new Terminal({ allowProposedApi: true });
  const mount = document.createElement('div');
  document.body.appendChild(mount);
  term.open(mount);
  opened.push(term);
  routeTypedInput(term);
  const sent: string[] = [];
  term.onData((data) => sent.push(data));
  const area = term.textarea as HTMLTextAreaElement;
  const key = (key: string, keyCode: number, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    Object.defineProperty(event, 'keyCode', { value: keyCode });
    area.dispatchEvent(event);
    return event;
  };
  const input = (inputType: string, data: string | null) => {
    if (inputType === 'deleteCompositionText') area.value = '';
    else if (data) area.value += data;
    area.dispatchEvent(new InputEvent('input', { inputType, data, bubbles: true, composed: true }));
  };
  const composition = (type: string, data: string) => area.dispatchEvent(new CompositionEvent(type, { data, bubbles: true }));
  /** A commit the input method makes at once, with no preedit: full-width punctuation, an emoji. */
  const commitAtOnce = (text: string) => {
    key('Unidentified', 229);
    input('insertFromComposition', text);
    composition('compositionend', text);
  };
  /** A preedit typed key by key, then committed as `text`. */
  const compose = (preedits: string[], text: string) => {
    composition('compositionstart', '');
    for (const preedit of preedits) {
      key('Unidentified', 229);
      composition('compositionupdate', preedit);
      area.value = preedit;
      area.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: preedit, bubbles: true }));
    }
    key('Unidentified', 229);
    input('deleteCompositionText', null);
    input('insertFromComposition', text);
    composition('compositionend', text);
  };
  const settled = async () => {
    for (let n = 0; n < 3; n++) await new Promise((resolve) => setTimeout(resolve, 0));
    return sent;
  };
  return { term, area, key, input, commitAtOnce, compose, settled };
}

describe('typed text reaches the input once, as committed', () => {
  it('sends commits made without a preedit once each', async () => {
    const t = terminal();
    for (let n = 0; n < 5; n++) {
      t.commitAtOnce('😀');
      await t.settled();
    }
    expect(await t.settled()).toEqual(Array(5).fill('😀'));
    expect(t.area.value).toBe('');
  });

  it('sends Pinyin words and the punctuation between them once each', async () => {
    const t = terminal();
    t.compose(['n', 'ni', 'ni h', 'ni ha', 'ni hao'], '你好');
    await t.settled();
    t.commitAtOnce('，');
    await t.settled();
    t.compose(['s', 'shi', 'shi j', 'shi jie'], '世界');
    await t.settled();
    t.commitAtOnce('。');
    expect((await t.settled()).join('')).toBe('你好，世界。');
  });

  it('sends what a dead key composed, not the letter the key event names', async () => {
    const t = terminal();
    // The module swallowed the dead key; the letter's press comes as a plain key, and the text
    // inserted is the composed one.
    const press = t.key('e', 69, { code: 'KeyE' });
    expect(press.defaultPrevented).toBe(false);
    t.input('insertText', 'é');
    expect(await t.settled()).toEqual(['é']);
  });

  it('sends a key the component gets wrong as xterm does, and keeps the platform from acting on it', async () => {
    const t = terminal();
    const press = t.key('с', 0, { code: 'KeyC', ctrlKey: true });
    expect(press.defaultPrevented).toBe(true);
    t.key('Enter', 13, { code: 'Enter' });
    expect(await t.settled()).toEqual(['\x03', '\r']);
  });
});

// The bridge object that the host injects into its own page before any of the page's scripts run.
// It is one function expression; the host calls it with the process's invoke key and the name of
// the message channel. The key never leaves this closure: it is written into the message text
// here and nowhere else, so page code cannot read it through an object it can reach.
(function (invokeKey, channel) {
  'use strict';
  if (window.__tarnwickBridge) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers[channel];
  if (!port) return;
  // Taken now, before page code could replace them.
  const post = port.postMessage.bind(port);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PageEvent = Event;
  const dispatch = window.dispatchEvent.bind(window);
  const settleAll = Promise.allSettled.bind(Promise);
  const keyText = stringify(String(invokeKey));

  /** @type {Map<string, Set<{handler: (event: {event: string, payload: unknown}) => void}>>} */
  const listeners = new Map();

  // While the page is told that it is going (beforeClose), the answers to what it invokes.
  let leaving = null;

  function invoke(command, args) {
    let argsText;
    try {
      argsText = stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    if (typeof argsText !== 'string') argsText = '{}';
    const message = '{"cmd":' + stringify(String(command)) + ',"key":' + keyText + ',"args":' + argsText + '}';
    const answered = post(message).then((text) => {
      const reply = parse(text);
      if ('err' in reply) throw reply.err;
      return reply.ok;
    });
    if (leaving) leaving.push(answered);
    return answered;
  }

  function listen(event, handler) {
    const name = String(event);
    if (typeof handler !== 'function') return Promise.reject('the event handler must be a function');
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    // One entry per subscription, so the same function subscribed twice is ended one at a time.
    const entry = { handler };
    set.add(entry);
    const remove = () => {
      const current = listeners.get(name);
      if (!current || !current.delete(entry)) return false;
      if (current.size === 0) listeners.delete(name);
      return true;
    };
    return invoke('event.listen', { event: name }).then(
      () => () => {
        if (remove()) invoke('event.unlisten', { event: name }).catch(() => {});
      },
      (error) => {
        remove();
        throw error;
      },
    );
  }

  function emit(event, payload) {
    return invoke('event.emit', { event: String(event), payload: payload === undefined ? null : payload }).then(
      () => undefined,
    );
  }

  // Called by the host with a batch of [name, payload] pairs, in the order they were emitted.
  function deliver(batch) {
    for (let i = 0; i < batch.length; i++) {
      const name = batch[i][0];
      const payload = batch[i][1];
      const set = listeners.get(name);
      if (!set) continue;
      for (const entry of Array.from(set)) {
        if (!set.has(entry)) continue; // ended by an earlier handler of this event
        try {
          entry.handler({ event: name, payload });
        } catch (error) {
          // One failing handler must not starve the others; the error still reaches the page's log.
          setTimeout(() => {
            throw error;
          });
        }
      }
    }
  }

  // Called by the host when its window is about to close: the page is told that it is going, as a
  // browser tells a page whose tab is closed ("pagehide"), and the promise settles once every
  // command it invoked while being told has been answered, so that what it saves on its way out
  // is written before the window goes.
  function beforeClose() {
    const invoked = [];
    leaving = invoked;
    try {
      dispatch(new PageEvent('pagehide'));
    } finally {
      leaving = null;
    }
    return settleAll(invoked).then(() => undefined);
  }

  const bridge = { invoke, listen, emit };
  Object.defineProperty(bridge, 'deliver', { value: deliver });
  Object.defineProperty(bridge, 'beforeClose', { value: beforeClose });
  Object.defineProperty(window, '__tarnwickBridge', { value: Object.freeze(bridge) });
})

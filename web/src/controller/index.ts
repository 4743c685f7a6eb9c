// The page's logic between the views and the host.
export { Controller, fileUrl } from './operations';
export { HEARTBEAT_MS } from './sessions';
export { afterTwoFrames, friendlyShellName, sanitizeTitle } from './titles';

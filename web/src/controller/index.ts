// The page's logic between the views and the host.
export { Controller, fileUrl } from './operations';
export { HEARTBEAT_MS } from './sessions';
export { friendlyShellName, sanitizeTitle } from './titles';

export const clipboard = 'clipboard';

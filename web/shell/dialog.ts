export const dialog = 'dialog';

export const opener = 'opener';

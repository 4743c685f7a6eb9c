export const event = 'event';

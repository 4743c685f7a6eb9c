// Entry of the page.
import { boot } from './app';

boot();

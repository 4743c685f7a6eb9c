// Values fixed by the build (from tarnwick.conf.json).
declare const __TARNWICK_VERSION__: string;
declare const __TARNWICK_HOMEPAGE__: string;
declare const __TARNWICK_PUBLISHER__: string;

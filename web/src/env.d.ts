/// <reference types="vite/client" />

declare const __VARNEL_DEFAULT_SERVER_URL__: string;

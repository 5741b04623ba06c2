/// <reference types="vite/client" />

declare const __VARNEL_DEFAULT_SERVER_URL__: string;
declare const __VARNEL_BUILD_INFO__: { version: string; builtAt: string; channel: "desktop" };

// The project files panel's width: dragged or moved with the arrow keys, always within its bounds.
const FILES_MIN = 300;
const FILES_MAX = 720;
export const FILES_DEFAULT = 420;
/** How far one arrow key press moves the panel's edge. */
export const FILES_KEY_STEP = 20;

/** The files panel's width within its bounds and never wider than 68% of the window. */
export function clampFilesWidth(width: number, windowWidth: number): number {
  return Math.round(Math.max(FILES_MIN, Math.min(width, FILES_MAX, windowWidth * 0.68)));
}

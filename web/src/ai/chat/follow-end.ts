// Whether the transcript keeps following its end after a scroll: an upward scroll of more than 2 px
// stops it; coming back to within 80 px of the bottom resumes it.
export const STOP_AFTER_UP_PX = 2;
export const RESUME_WITHIN_PX = 80;

export function followsAfterScroll(
  following: boolean,
  scroll: { top: number; previousTop: number; fromBottom: number },
): boolean {
  if (scroll.top < scroll.previousTop - STOP_AFTER_UP_PX && scroll.fromBottom > RESUME_WITHIN_PX)
    return false;
  if (scroll.fromBottom <= RESUME_WITHIN_PX) return true;
  return following;
}

// What an editor screen shows when its data cannot be loaded.
import { isQApiError } from "@/lib/qapi/error";

/** The server's message when it gave one; an empty answer or a transport failure shows the fallback. */
export function ErrorPanel({ error, fallback }: { error: unknown; fallback: string }) {
  const text = isQApiError(error) && error.message.trim() !== "" ? error.message : fallback;
  return (
    <p role="alert" className="p-6 text-sm text-destructive">
      {text}
    </p>
  );
}

import { Badge } from "@/components/ui/badge";
import { PaperStatus, paperStatusLabel } from "@/lib/records";

/** Published papers show a filled badge, every other status a muted one. */
export function PaperStatusBadge({ status }: { status: unknown }) {
  return (
    <Badge variant={status === PaperStatus.Published ? "default" : "secondary"}>
      {paperStatusLabel(status)}
    </Badge>
  );
}

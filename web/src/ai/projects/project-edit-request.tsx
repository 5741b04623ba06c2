// The project a navigation menu asked to edit, and the invisible top-bar part that shows the edit
// dialog for it; the dialog's own chunk loads only when a project is edited.
import { lazy, Suspense, useSyncExternalStore } from "react";
import type { Project } from "@/lib/ai";
import { createSubscribers } from "../stores/subscribers";

let requested: Project | null = null;
const subscribers = createSubscribers();

function publish(project: Project | null) {
  requested = project;
  subscribers.notify();
}

export function requestProjectEdit(project: Project): void {
  publish(project);
}

const EditDialog = lazy(() =>
  import("./project-edit-dialog").then((m) => ({ default: m.ProjectEditDialog })),
);

export function ProjectEditHost() {
  const project = useSyncExternalStore(subscribers.subscribe, () => requested);
  if (!project) return null;
  return (
    <Suspense fallback={null}>
      <EditDialog project={project} onClose={() => publish(null)} />
    </Suspense>
  );
}

// The navigation group "提议" with its one entry, the inbox.
import { Inbox } from "lucide-react";
import type { NavGroup, NavGroupSource } from "@/lib/frame-parts";

const proposalGroup: NavGroup = {
  id: "proposals",
  label: "提议",
  collapsible: false,
  entries: [{ title: "提议收件箱", to: "/q/proposals", icon: Inbox }],
};

export const proposalNavSource: NavGroupSource = { id: "proposals", useGroup: () => proposalGroup };

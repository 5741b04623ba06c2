// What the desktop host answers the interface about the runtime process; keys as the host writes them.

export type NodeSource = "bundled" | "override";

export type HostStatus = {
  running: boolean;
  pid: number | null;
  node: string | null;
  node_source: NodeSource | null;
  node_version: string | null;
  entry: string | null;
  pi_config_dir: string | null;
};

/** The local folders the host opens in the file manager. */
export type DataFolderKind = "config" | "session";

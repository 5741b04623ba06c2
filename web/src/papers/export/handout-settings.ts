// The choices the teacher makes before the equation export: which copy, the name line, and the
// answering space under 解答题. Remembered between exports on this device.

export type HandoutVersion = "student" | "teacher" | "answers";

export type HandoutOptions = {
  version: HandoutVersion;
  /** The "姓名 班级 学号" line under the title. */
  nameLine: boolean;
  /** Empty lines left under a 解答题 for every 10 points of its score; 0 leaves none. */
  linesPerTenPoints: number;
};

export const DEFAULT_HANDOUT: HandoutOptions = { version: "student", nameLine: true, linesPerTenPoints: 4 };
export const MAX_LINES_PER_TEN_POINTS = 20;

const VERSIONS: readonly HandoutVersion[] = ["student", "teacher", "answers"];

/** Stored or typed choices as options: anything missing or out of range takes its default. */
export function handoutOptionsFrom(value: unknown): HandoutOptions {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const version = VERSIONS.find((v) => v === record.version) ?? DEFAULT_HANDOUT.version;
  const nameLine = typeof record.nameLine === "boolean" ? record.nameLine : DEFAULT_HANDOUT.nameLine;
  const lines = Number(record.linesPerTenPoints);
  const linesPerTenPoints =
    record.linesPerTenPoints !== "" &&
    Number.isInteger(lines) &&
    lines >= 0 &&
    lines <= MAX_LINES_PER_TEN_POINTS
      ? lines
      : DEFAULT_HANDOUT.linesPerTenPoints;
  return { version, nameLine, linesPerTenPoints };
}

const STORAGE_KEY = "varnel.handout-options";

export function loadHandoutOptions(storage: Pick<Storage, "getItem"> | undefined): HandoutOptions {
  try {
    return handoutOptionsFrom(JSON.parse(storage?.getItem(STORAGE_KEY) ?? "null"));
  } catch {
    return DEFAULT_HANDOUT;
  }
}

export function saveHandoutOptions(
  storage: Pick<Storage, "setItem"> | undefined,
  options: HandoutOptions,
): void {
  try {
    storage?.setItem(STORAGE_KEY, JSON.stringify(options));
  } catch {
    // A full or blocked storage only means the choice is not remembered.
  }
}

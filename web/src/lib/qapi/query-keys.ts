// The bank's read cache: one key per read, the reads themselves, and invalidation by key prefix.
import { type QueryClient, type QueryKey, queryOptions } from "@tanstack/react-query";
import { parseListSort, type QuestionListSearch, questionListRequest } from "@/lib/records/list-search";
import type { QApi } from "./types";

function present(value: string | undefined): string | undefined {
  return value === undefined || value === "" ? undefined : value;
}

export const bankKeys = {
  categories: () => ["categories"] as const,
  questionTags: () => ["question-tags"] as const,
  /** The prefix of every question list page. */
  questionLists: () => ["questions"] as const,
  questions: (search: QuestionListSearch) =>
    [
      "questions",
      search.page,
      search.pageSize,
      present(search.type),
      present(search.difficulty),
      present(search.search),
      present(search.category),
      present(search.status),
      present(search.tags),
      parseListSort(search.sort),
    ] as const,
  question: (id: string) => ["question", id] as const,
  papers: () => ["papers"] as const,
  /** Without an id: the prefix of every paper's detail. */
  paper: (id?: string) => (id === undefined ? (["paper"] as const) : (["paper", id] as const)),
};

/** A read whose operation gave no result fails here, so screens show their load failure. */
async function required<T>(operation: string, result: Promise<T | undefined>): Promise<T> {
  const value = await result;
  if (value === undefined || value === null) throw new Error(`${operation} gave no result`);
  return value;
}

export const bankQueries = {
  categories: (qApi: QApi) =>
    queryOptions({
      queryKey: bankKeys.categories(),
      queryFn: () => required("getCategories", qApi.getCategories()),
    }),
  questionTags: (qApi: QApi) =>
    queryOptions({
      queryKey: bankKeys.questionTags(),
      queryFn: () => required("getQuestionTags", qApi.getQuestionTags()),
    }),
  questions: (qApi: QApi, search: QuestionListSearch) =>
    queryOptions({
      queryKey: bankKeys.questions(search),
      queryFn: () => required("listQuestions", qApi.listQuestions(questionListRequest(search))),
    }),
  question: (qApi: QApi, id: string) =>
    queryOptions({
      queryKey: bankKeys.question(id),
      queryFn: () => required("getQuestion", qApi.getQuestion({ id })),
      enabled: id !== "",
    }),
  papers: (qApi: QApi) =>
    queryOptions({
      queryKey: bankKeys.papers(),
      queryFn: () => required("getPapers", qApi.getPapers()),
    }),
  paper: (qApi: QApi, id: string) =>
    queryOptions({
      queryKey: bankKeys.paper(id),
      queryFn: () => required("getPaper", qApi.getPaper({ id })),
      enabled: id !== "",
    }),
};

/** Invalidates every cached read whose key begins with one of `keys`. */
export async function invalidateBankKeys(queryClient: QueryClient, ...keys: QueryKey[]): Promise<void> {
  await Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
}

// The cached bank reads as hooks, each over the injected QApi.
import { useQuery } from "@tanstack/react-query";
import type { QuestionListSearch } from "@/lib/records";
import { useQApi } from "./provider";
import { bankQueries } from "./query-keys";

export function useCategories() {
  return useQuery(bankQueries.categories(useQApi()));
}

export function useQuestionTags() {
  return useQuery(bankQueries.questionTags(useQApi()));
}

export function useQuestionList(search: QuestionListSearch) {
  return useQuery(bankQueries.questions(useQApi(), search));
}

export function useQuestion(id: string) {
  return useQuery(bankQueries.question(useQApi(), id));
}

export function usePapers() {
  return useQuery(bankQueries.papers(useQApi()));
}

export function usePaper(id: string) {
  return useQuery(bankQueries.paper(useQApi(), id));
}

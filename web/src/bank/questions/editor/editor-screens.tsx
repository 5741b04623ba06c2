// The editor's two screens: a new question, and a stored one loaded by id.
import { useCategories, useQuestion } from "@/lib/qapi/hooks";
import { ErrorPanel } from "./load-states";
import { QuestionEditor } from "./question-editor";

function Loading() {
  return <p className="p-6 text-sm text-muted-foreground">加载中...</p>;
}

export function NewQuestionScreen() {
  const categories = useCategories();
  if (categories.isPending) return <Loading />;
  if (categories.isError) return <ErrorPanel error={categories.error} fallback="获取分类数据失败" />;
  return (
    <>
      <h1 className="sr-only">新建题目</h1>
      <QuestionEditor categories={categories.data} />
    </>
  );
}

export function QuestionEditScreen({ id }: { id: string }) {
  const categories = useCategories();
  const question = useQuestion(id);
  if (categories.isPending || question.isPending) return <Loading />;
  if (question.isError || !question.data) {
    return <ErrorPanel error={question.error} fallback="题目不存在或加载失败" />;
  }
  if (categories.isError) return <ErrorPanel error={categories.error} fallback="获取分类数据失败" />;
  // Keyed by the question, so opening another one starts from its own state.
  return (
    <>
      <h1 className="sr-only">编辑题目</h1>
      <QuestionEditor key={id} categories={categories.data} question={question.data} />
    </>
  );
}

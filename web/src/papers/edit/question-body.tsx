// A question as a paper shows it: title, options with answers marked, and numbered sub-questions.

import { LazyContentViewer } from "@/components/rich-text/lazy";
import { Badge } from "@/components/ui/badge";
import { cn } from "@/components/ui/cn";
import type { Question, QuestionOption } from "@/lib/records";
import { optionsOf, optionValue } from "@/lib/records";

function Options({ options, markAnswers }: { options: QuestionOption[]; markAnswers: boolean }) {
  if (options.length === 0) return null;
  return (
    <ul className="flex flex-col gap-1.5">
      {options.map((option) => {
        const answer = markAnswers && option.isAnswer === true;
        return (
          <li key={option.label} className="flex items-start gap-2">
            <Badge
              variant={answer ? "green" : "outline"}
              className={cn("mt-0.5 shrink-0")}
              aria-label={answer ? `${option.label}（答案）` : undefined}
            >
              {option.label}
            </Badge>
            <LazyContentViewer doc={optionValue(option)} className="min-w-0 flex-1" />
          </li>
        );
      })}
    </ul>
  );
}

export function QuestionBody({ question }: { question: Question }) {
  const subQuestions = Array.isArray(question.subQuestions) ? question.subQuestions : [];
  return (
    <div className="flex flex-col gap-2">
      <LazyContentViewer doc={question.title} />
      <Options options={optionsOf(question)} markAnswers />
      {subQuestions.length > 0 && (
        <ol className="flex flex-col gap-2 border-l-2 border-border pl-3">
          {subQuestions.map((sub, index) => (
            <li key={sub.id} className="flex flex-col gap-1.5">
              <div className="flex items-start gap-2">
                <span className="text-sm text-muted-foreground">{index + 1}.</span>
                <LazyContentViewer doc={sub.title} className="min-w-0 flex-1" />
              </div>
              <Options options={optionsOf(sub)} markAnswers={false} />
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}

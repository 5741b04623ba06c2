// The type, difficulty and category badges of a question, as the list and the cart panel show them.
import { Badge } from "@/components/ui/badge";
import type { Question } from "@/lib/records";
import {
  DIFFICULTY_BADGES,
  difficultyCellLabel,
  isDifficulty,
  questionTypeCellLabel,
} from "@/lib/records/enums";

export function QuestionBadges({ question }: { question: Question }) {
  return (
    <div className="flex flex-wrap items-center gap-1">
      <Badge variant="secondary">{questionTypeCellLabel(question.type)}</Badge>
      <Badge variant={isDifficulty(question.difficulty) ? DIFFICULTY_BADGES[question.difficulty] : "outline"}>
        {difficultyCellLabel(question.difficulty)}
      </Badge>
      {question.categoryName && <Badge variant="outline">{question.categoryName}</Badge>}
    </div>
  );
}

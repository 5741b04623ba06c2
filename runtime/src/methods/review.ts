// The method for the AI review of pending proposals.
import { requestKey } from "../pi/credentials";
import { loadEngine } from "../pi/engine";
import { defaultModel, modelLabel } from "../pi/models";
import { badRequest, notConfigured } from "../protocol/errors";
import { asParams, optionalString, requireRecordList, requireString } from "../protocol/params";
import { MAX_REVIEW_ITEMS, type ReviewItem, reviewProposals as review } from "../review/proposal-review";

const readItem = (item: Record<string, unknown>): ReviewItem => {
  const detail = optionalString(item, "detail");
  return {
    id: requireString(item, "id"),
    kind: requireString(item, "kind", { allowEmpty: true }),
    summary: requireString(item, "summary", { allowEmpty: true }),
    ...(detail ? { detail } : {}),
  };
};

export async function reviewProposals(raw: unknown) {
  const items = requireRecordList(asParams(raw), "proposals", readItem);
  if (items.length === 0) throw badRequest("proposals 不能为空");
  if (items.length > MAX_REVIEW_ITEMS) throw badRequest(`一次最多审阅 ${MAX_REVIEW_ITEMS} 条提议`);
  const engine = await loadEngine();
  const model = await defaultModel(engine);
  if (!model) throw notConfigured();
  const reviews = await review(engine, model, await requestKey(engine, model.provider), items);
  return { reviews, model: modelLabel(model) };
}

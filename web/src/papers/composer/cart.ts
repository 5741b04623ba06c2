// The cart: questions in the order they were added, each at most once. It lives only in the screen.
import type { Question } from "@/lib/records";
import { contentToDisplayLine } from "@/lib/records/content";

export type Cart = readonly Question[];

export const SUMMARY_SIZE = 6;

export function isInCart(cart: Cart, id: string): boolean {
  return cart.some((q) => q.id === id);
}

/** Appends the question, or removes it when it is already in the cart. */
export function toggleInCart(cart: Cart, question: Question): Cart {
  return isInCart(cart, question.id) ? removeFromCart(cart, question.id) : [...cart, question];
}

export function removeFromCart(cart: Cart, id: string): Cart {
  return cart.filter((q) => q.id !== id);
}

/** The stem on one line, formulas as their TeX and pictures as "[图片]". */
export function cartLineTitle(question: Pick<Question, "title">): string {
  return contentToDisplayLine(question.title) || "（无题干）";
}

/** The first six questions for the summary card and how many more the panel holds. */
export function cartSummary(cart: Cart): { shown: Cart; more: number } {
  return { shown: cart.slice(0, SUMMARY_SIZE), more: Math.max(0, cart.length - SUMMARY_SIZE) };
}

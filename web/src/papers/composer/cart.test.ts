import { expect, it } from "vitest";
import type { Question } from "@/lib/records";
import { cartLineTitle, cartSummary, removeFromCart, toggleInCart } from "./cart";

const question = (id: string, text = id): Question => ({
  id,
  type: "short_answer",
  title: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] },
  answer: null,
  analysis: null,
  categoryId: null,
  difficulty: "easy",
  createdAt: "",
  updatedAt: "",
});

it("appends in the order of adding, and pressing again removes", () => {
  let cart = toggleInCart([], question("b"));
  cart = toggleInCart(cart, question("a"));
  cart = toggleInCart(cart, question("c"));
  expect(cart.map((q) => q.id)).toEqual(["b", "a", "c"]);
  cart = toggleInCart(cart, question("a"));
  expect(cart.map((q) => q.id)).toEqual(["b", "c"]);
  expect(removeFromCart(cart, "b").map((q) => q.id)).toEqual(["c"]);
});

it.each([
  [0, 0, 0],
  [6, 6, 0],
  [7, 6, 1],
  [20, 6, 14],
])("a cart of %i shows %i in the summary and %i more", (size, shown, more) => {
  const cart = Array.from({ length: size }, (_, i) => question(String(i)));
  const summary = cartSummary(cart);
  expect(summary.shown.map((q) => q.id)).toEqual(cart.slice(0, shown).map((q) => q.id));
  expect(summary.more).toBe(more);
});

it.each<[Question["title"], string]>([
  [question("x", "  已知 集合  ").title, "已知 集合"],
  [{ type: "doc", content: [] }, "（无题干）"],
  [{ type: "doc", content: [{ type: "image", attrs: { src: "/api/media/a.png" } }] }, "[图片]"],
  [
    {
      type: "doc",
      content: [{ type: "paragraph", content: [{ type: "mathInline", attrs: { latex: "x^2" } }] }],
    },
    "$x^2$",
  ],
])("a cart line reads %j as %j", (title, text) => {
  expect(cartLineTitle({ title })).toBe(text);
});

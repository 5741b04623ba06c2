import { QueryObserver } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createBankQueryClient, FRESH_FOR_MS, READ_RETRY_DELAY_MS } from "./cache";

afterEach(() => {
  vi.useRealTimers();
});

describe("the bank read cache", () => {
  it("retries a failed read once, after about a second", async () => {
    vi.useFakeTimers();
    const queryClient = createBankQueryClient();
    const read = vi.fn(() => Promise.reject(new Error("down")));
    const observer = new QueryObserver(queryClient, { queryKey: ["papers"], queryFn: read });
    const stop = observer.subscribe(() => undefined);
    await vi.advanceTimersByTimeAsync(READ_RETRY_DELAY_MS - 10);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(20);
    expect(read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(10 * READ_RETRY_DELAY_MS);
    expect(read).toHaveBeenCalledTimes(2);
    expect(observer.getCurrentResult().status).toBe("error");
    stop();
  });

  it("shares one request between concurrent reads of a key and keeps it fresh for 30 s", async () => {
    vi.useFakeTimers();
    const queryClient = createBankQueryClient();
    const read = vi.fn(async () => ["p"]);
    const options = { queryKey: ["papers"], queryFn: read };
    await Promise.all([queryClient.fetchQuery(options), queryClient.fetchQuery(options)]);
    expect(read).toHaveBeenCalledTimes(1);

    const observe = () => {
      const observer = new QueryObserver(queryClient, options);
      const stop = observer.subscribe(() => undefined);
      stop();
    };
    vi.advanceTimersByTime(FRESH_FOR_MS - 1_000);
    observe();
    expect(read).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2_000);
    observe();
    expect(read).toHaveBeenCalledTimes(2);
  });

  it("never retries a write", async () => {
    const queryClient = createBankQueryClient();
    const write = vi.fn(() => Promise.reject(new Error("conflict")));
    const mutation = queryClient.getMutationCache().build(queryClient, { mutationFn: write });
    await expect(mutation.execute(undefined)).rejects.toThrow("conflict");
    expect(write).toHaveBeenCalledTimes(1);
  });
});

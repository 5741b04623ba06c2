import { currentServerAddress } from "@/lib/server-address";

export function App() {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-2 p-8">
      <h1 className="text-2xl font-semibold">Varnel</h1>
      <p className="font-mono text-sm text-gray-500">{currentServerAddress()}</p>
    </main>
  );
}

// The navigator that the bootstrap registers once the router exists; the unauthorised hook and
// the sign-in page use it.

export type Navigator = {
  toLogin(): void;
  push(address: string): void;
};

let registered: Navigator | null = null;

export function registerNavigator(navigator: Navigator): void {
  registered = navigator;
}

export function appNavigator(): Navigator {
  return (
    registered ?? {
      toLogin: () => window.location.assign("/login"),
      push: (address) => window.location.assign(address),
    }
  );
}

import "./index.css";
import { startInterface } from "./shell/bootstrap";

startInterface().catch((error: unknown) => {
  console.error(error);
  throw error;
});

#pragma once
// The sub-commands of the varnel-server executable.
namespace varnel::app {

int run_serve(int argc, char** argv, int first);
int run_user_command(int argc, char** argv, int first);
int run_migrate_command(int argc, char** argv, int first);
// `backup` (restoring false) and `restore`.
int run_backup_command(int argc, char** argv, int first, bool restoring);
int run_publish_desktop(int argc, char** argv, int first);
void print_usage();

}  // namespace varnel::app

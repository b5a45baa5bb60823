// Pack builder: kwpack OUT.pack SOURCE_DIR
int main() { return 0; }

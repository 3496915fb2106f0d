note('load default_mod')
